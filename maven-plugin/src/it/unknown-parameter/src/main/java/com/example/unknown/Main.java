package com.example.unknown;

public final class Main {
    public static void main(String[] args) {
        System.out.println("bad-parameter");
    }
}
