# A newer MSI installed over an older one replaces it in place: one product
# remains, of the newer version, with all its files (the demo kept when
# asked for again); the older MSI then refuses to downgrade it; uninstall
# of the newer one leaves nothing of ours.
#   cmake -DWINE=... -DWINEBOOT=... -DWINESERVER=... -DWORK_DIR=... -DSTAGED=...
#         -DEXPECT_FILES=... -DMSI=... -DPRODUCT={<code>}=<version>
#         -DNEWER_MSI=... -DNEWER_PRODUCT={<code>}=<version> -P checkMsiUpgrade.cmake
include(${CMAKE_CURRENT_LIST_DIR}/wineInstall.cmake)

fresh_wine_prefix()
set(everything bridge demo)

msiexec("install of the older" 0 /i ${MSI} ADDLOCAL=ALL)
expect_products("the older installed" "${PRODUCT}")
msiexec("upgrade" 0 /i ${NEWER_MSI} ADDLOCAL=ALL)
expect_products("after the upgrade" "${NEWER_PRODUCT}")
expect_installed("after the upgrade" ${everything})

# ERROR_INSTALL_FAILURE (1603), of which wine's exit status keeps the low byte.
math(EXPR installFailure "1603 % 256")
msiexec("downgrade" ${installFailure} /i ${MSI} ADDLOCAL=ALL)
expect_products("after the refused downgrade" "${NEWER_PRODUCT}")
expect_installed("after the refused downgrade" ${everything})

string(REGEX REPLACE "=.*" "" newerCode "${NEWER_PRODUCT}")
msiexec("uninstall by product code" 0 /x ${newerCode})
expect_nothing_left("after uninstall")
stop_wine()
