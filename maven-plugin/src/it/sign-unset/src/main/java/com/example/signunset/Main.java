package com.example.signunset;

public final class Main {
    public static void main(String[] args) {
        System.out.println("signed");
    }
}
