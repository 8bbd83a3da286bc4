package com.example.service;

public final class Main {
    public static void main(String[] args) {
        System.out.println("service");
    }

    public static void stop() {
    }
}
