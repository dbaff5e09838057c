package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.lang.module.ModuleDescriptor;
import java.lang.module.ModuleFinder;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import org.junit.jupiter.api.Test;

/** The built jar carries the release version where the JDK's tools and the class loaders read it. */
class JarVersionTest {
    private static final String MODULE = "com.brivane.kalmora.pelnarzorvaauth";
    private static final Path BRIDGE_JAR = Paths.get(System.getProperty("pelnar.bridgeJar", "/pelnar.bridgeJar-not-set"));
    private static final String VERSION = System.getProperty("pelnar.version", "pelnar.version-not-set");

    @Test
    void moduleDescriptorHasTheReleaseVersion() {
        ModuleDescriptor descriptor = ModuleFinder.of(BRIDGE_JAR).find(MODULE).orElseThrow().descriptor();
        assertEquals(VERSION, descriptor.rawVersion().orElse("none"));
        assertEquals(ModuleDescriptor.Version.parse(VERSION), descriptor.version().orElseThrow());
    }

    @Test
    void manifestNamesTitleVersionAndVendor() throws Exception {
        try (JarFile jar = new JarFile(BRIDGE_JAR.toFile())) {
            Manifest manifest = jar.getManifest();
            Attributes main = manifest.getMainAttributes();
            assertEquals("pelnarZorvaAuth", main.getValue(Attributes.Name.IMPLEMENTATION_TITLE));
            assertEquals(VERSION, main.getValue(Attributes.Name.IMPLEMENTATION_VERSION));
            assertEquals("pelnarZorvaAuth developers", main.getValue(Attributes.Name.IMPLEMENTATION_VENDOR));
        }
    }
}
