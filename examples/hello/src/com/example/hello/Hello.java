package com.example.hello;

import com.pluma.Controller;
import com.pluma.StartupListener;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/**
 * A console application started by the launcher: it greets with the texts its
 * options files set, lists its arguments and, as a single-instance
 * application, prints the arguments of every later start until Enter is
 * pressed (or standard input ends).
 */
public final class Hello {
    private Hello() {}

    public static void main(String[] args) throws IOException {
        // The first listener also receives the starts that came before it.
        Controller.registerStartupListener(new StartupListener() {
            @Override
            public void startupPerformed(String parameters) {
                System.out.println("later start: " + (parameters == null ? "(no arguments)" : parameters));
            }
        });

        String greeting = System.getProperty("hello.greeting", "Hello");
        String audience = System.getProperty("hello.audience", "world");
        System.out.println(greeting + ", " + audience + "!");
        System.out.println("running on Java " + System.getProperty("java.version")
                + " from " + System.getProperty("java.home"));
        System.out.println(args.length + " argument(s):");
        for (int i = 0; i < args.length; ++i) System.out.println("  [" + i + "] " + args[i]);

        System.out.println("Start me again to see the arguments arrive here; press Enter to quit.");
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        in.readLine();
    }
}
