package com.example.skip;

public final class Main {
    public static void main(String[] args) {
        System.out.println("skip");
    }
}
