package com.example.configfile;

public final class Main {
    public static void main(String[] args) {
        System.out.println("config-file");
    }
}
