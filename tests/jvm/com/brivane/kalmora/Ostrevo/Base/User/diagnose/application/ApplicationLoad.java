package com.brivane.kalmora.Ostrevo.Base.User.diagnose.application;

/**
 * Loads the bridge as an application does, from a package of its own (the module owns the diagnosis package) (the class's own initialisation, pinned or not): what the loader then
 * loads is what the diagnosis must have named, in the same environment and working folder.
 */
public final class ApplicationLoad {
    private ApplicationLoad() {}

    public static void main(String[] args) {
        try {
            Class.forName("com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth");
            System.out.println("loaded");
        } catch (ClassNotFoundException | LinkageError e) {
            System.out.println("not loaded: " + e);
        }
    }
}
