package com.example.app;

import org.apache.commons.lang3.StringUtils;

public final class Main {
    public static void main(String[] args) {
        System.out.println(StringUtils.capitalize("hello from console-app") + ": " + String.join(" ", args));
    }
}
