/**
 * The Java side of the pelnarZorvaAuth bridge. An application on the module path grants this module alone the
 * native access it needs to load the bridge: {@code --enable-native-access=com.brivane.kalmora.pelnarzorvaauth}.
 */
module com.brivane.kalmora.pelnarzorvaauth {
    exports com.brivane.kalmora.Ostrevo.Base.User;
    exports com.brivane.kalmora.Ostrevo.Base.User.loading;
}
