package com.brivane.kalmora.benchmark;

/**
 * The arguments of every call, and what the stand-ins are scripted to answer. The fields are not final, so
 * that the JIT cannot fold them into the loops.
 */
public final class Inputs {
    public String initParam = "auth-primary.brivane.internal:7443";
    public String user = "jordan.mercer";
    public String password = "Tr0ub4dor&3-staple";
    public String token = "5f3c9a1e7b2d4c6a8e0f1b3d5c7a9e2f";
    public String aclName = "jordan.mercer";
    public String first = "orders";
    public String second = "invoice-4711";
    public String third = "approve";

    public int version = 900;
    public String aclList = "orders;invoices;reports;customers";
    public String permission = "read,write,approve";
}
