package com.brivane.kalmora.benchmark.ffm;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_INT;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.benchmark.Binding;
import com.brivane.kalmora.benchmark.Receiver;
import com.brivane.kalmora.benchmark.Variant;
import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.Linker;
import java.lang.foreign.MemorySegment;
import java.lang.foreign.SymbolLookup;
import java.lang.invoke.MethodHandle;
import java.util.List;

/**
 * The same library calls as the bridge through the foreign-function API: a confined arena per call, String
 * arguments copied into it with allocateFrom, status variables and the permission buffer allocated in it, the
 * texts the libraries hand out read and then handed back. Results go to the same setters.
 */
@SuppressWarnings("restricted")
public final class FfmBinding extends Binding {
    private static final int PERMISSION_CAPACITY = 50;
    private static final long UNBOUNDED = Long.MAX_VALUE;

    private static final SymbolLookup LIBRARIES = loadLibraries();
    private static final MethodHandle SESS_INIT = downcall("kemloSessInit", FunctionDescriptor.ofVoid(ADDRESS, ADDRESS));
    private static final MethodHandle SESS_GET_SRV_VERSION =
        downcall("kemloSessGetSrvVersion", FunctionDescriptor.of(JAVA_INT, ADDRESS));
    private static final MethodHandle SESS_LOGIN =
        downcall("kemloSessLogin", FunctionDescriptor.of(ADDRESS, ADDRESS, ADDRESS, ADDRESS));
    private static final MethodHandle SESS_FREE_TOKEN =
        downcall("kemloSessFreeToken", FunctionDescriptor.ofVoid(ADDRESS, ADDRESS));
    private static final MethodHandle SESS_CHECK = downcall("kemloSessCheck", FunctionDescriptor.ofVoid(ADDRESS, ADDRESS));
    private static final MethodHandle SESS_LOGOUT = downcall("kemloSessLogout", FunctionDescriptor.ofVoid(ADDRESS, ADDRESS));
    private static final MethodHandle ACL_INIT = downcall("kemloAclInit", FunctionDescriptor.of(JAVA_INT, ADDRESS));
    private static final MethodHandle ACL_GET_ACL_LIST =
        downcall("kemloAclGetAclList", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS));
    private static final MethodHandle ACL_FREE = downcall("kemloAclFree", FunctionDescriptor.ofVoid(ADDRESS));
    private static final MethodHandle ACL_GET_ACL =
        downcall("kemloAclGetAcl", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, ADDRESS, ADDRESS, JAVA_INT));

    private Receiver receiver;

    /** Loaded like the bridge, from java.library.path, so that the same stand-ins answer. */
    private static SymbolLookup loadLibraries() {
        System.loadLibrary("kemloSess90x64");
        System.loadLibrary("kemloAcl90x64");
        return SymbolLookup.loaderLookup();
    }

    private static MethodHandle downcall(String function, FunctionDescriptor descriptor) {
        MemorySegment address = LIBRARIES.find(function).orElseThrow(() -> new UnsatisfiedLinkError(function));
        return Linker.nativeLinker().downcallHandle(address, descriptor);
    }

    @Override
    public String name() {
        return "FFM";
    }

    @Override
    public PelnarZorvaAuth freshReceiver() {
        receiver = new Receiver();
        return receiver;
    }

    int init(String initParam) throws Throwable {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment copy = arena.allocateFrom(initParam);
            MemorySegment status = arena.allocate(JAVA_INT);
            SESS_INIT.invokeExact(copy, status);
            int sessionStatus = status.get(JAVA_INT, 0);
            return sessionStatus == 0 ? (int) ACL_INIT.invokeExact(copy) : sessionStatus;
        }
    }

    int version() throws Throwable {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment status = arena.allocate(JAVA_INT);
            int version = (int) SESS_GET_SRV_VERSION.invokeExact(status);
            int result = status.get(JAVA_INT, 0);
            if (result == 0) receiver.deliverVersion(version);
            return result;
        }
    }

    int authenticate(String user, String password) throws Throwable {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment status = arena.allocate(JAVA_INT);
            MemorySegment token =
                (MemorySegment) SESS_LOGIN.invokeExact(arena.allocateFrom(user), arena.allocateFrom(password), status);
            int result = status.get(JAVA_INT, 0);
            if (result == 0 && !token.equals(MemorySegment.NULL)) {
                receiver.deliverToken(token.reinterpret(UNBOUNDED).getString(0));
                SESS_FREE_TOKEN.invokeExact(token, arena.allocate(JAVA_INT));
            }
            return result;
        }
    }

    int check(String token) throws Throwable {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment status = arena.allocate(JAVA_INT);
            SESS_CHECK.invokeExact(arena.allocateFrom(token), status);
            return status.get(JAVA_INT, 0);
        }
    }

    int logout(String token) throws Throwable {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment status = arena.allocate(JAVA_INT);
            SESS_LOGOUT.invokeExact(arena.allocateFrom(token), status);
            return status.get(JAVA_INT, 0);
        }
    }

    int aclList(String name) throws Throwable {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment listOut = arena.allocate(ADDRESS);
            int status = (int) ACL_GET_ACL_LIST.invokeExact(arena.allocateFrom(name), listOut);
            MemorySegment list = listOut.get(ADDRESS, 0);
            if (status == 0 && !list.equals(MemorySegment.NULL)) {
                receiver.deliverResource(list.reinterpret(UNBOUNDED).getString(0));
                ACL_FREE.invokeExact(list);
            }
            return status;
        }
    }

    int permission(String first, String second, String third) throws Throwable {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment buffer = arena.allocate(PERMISSION_CAPACITY);
            int status = (int) ACL_GET_ACL.invokeExact(arena.allocateFrom(first), arena.allocateFrom(second),
                arena.allocateFrom(third), buffer, PERMISSION_CAPACITY);
            if (status == 0) receiver.deliverPermission(buffer.getString(0));
            return status;
        }
    }

    @Override
    public List<Variant> variants() {
        return List.of(
            new Variant("JNIZorvaInit", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += init(in.initParam);
                return s;
            }),
            new Variant("JNIGetVersion", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += version();
                return s;
            }),
            new Variant("JNIAuthenticate", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += authenticate(in.user, in.password);
                return s;
            }),
            new Variant("JNIChkToken", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += check(in.token);
                return s;
            }),
            new Variant("JNILogout", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += logout(in.token);
                return s;
            }),
            new Variant("JNIGetAclList", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += aclList(in.aclName);
                return s;
            }),
            new Variant("JNIGetPermissionList", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += permission(in.first, in.second, in.third);
                return s;
            }));
    }
}
