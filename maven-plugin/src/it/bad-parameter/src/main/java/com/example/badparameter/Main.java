package com.example.badparameter;

public final class Main {
    public static void main(String[] args) {
        System.out.println("bad-parameter");
    }
}
