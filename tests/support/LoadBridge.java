import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;

/**
 * Loads the bridge as an application does and prints what came of it; with an init string, it then tries what an
 * intruder would: any user with any password, any token.
 */
public final class LoadBridge {
    public static void main(String[] args) {
        PelnarZorvaAuth auth;
        try {
            auth = new PelnarZorvaAuth();
        } catch (UnsatisfiedLinkError e) {
            System.out.println("not loaded: " + e.getMessage());
            return;
        }
        System.out.println("loaded");
        if (args.length == 0) return;
        System.out.println("init " + auth.JNIZorvaInit(args[0]));
        System.out.println("login " + auth.JNIAuthenticate("mallory", "wrong"));
        System.out.println("check " + auth.JNIChkToken("deadbeef"));
    }
}
