package com.example.configembed;

public final class Main {
    public static void main(String[] args) {
        System.out.println("config-embed");
    }
}
