package com.example.signskip;

public final class Main {
    public static void main(String[] args) {
        System.out.println("signed");
    }
}
