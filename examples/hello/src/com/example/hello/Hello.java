package com.example.hello;

import com.pluma.Controller;
import com.pluma.StartupListener;

import java.util.Arrays;
import java.util.concurrent.CountDownLatch;

/**
 * A console application started by the launcher: it greets with the texts its
 * options files set and lists its arguments. As a single-instance
 * application it then keeps running and prints the arguments of every later
 * start, until a start with the argument "quit" (its own or a later one).
 */
public final class Hello {
    private static final String QUIT = "quit";

    private Hello() {}

    public static void main(String[] args) throws InterruptedException {
        final CountDownLatch quit = new CountDownLatch(1);
        // The first listener also receives the starts that came before it.
        Controller.registerStartupListener(new StartupListener() {
            @Override
            public void startupPerformed(String parameters) {
                System.out.println("later start: " + (parameters == null ? "(no arguments)" : parameters));
                // The text is the later start's command line after the program
                // name, so "quit" is one of its blank-separated words.
                if (parameters != null && Arrays.asList(parameters.split(" +")).contains(QUIT)) quit.countDown();
            }
        });

        String greeting = System.getProperty("hello.greeting", "Hello");
        String audience = System.getProperty("hello.audience", "world");
        System.out.println(greeting + ", " + audience + "!");
        System.out.println("running on Java " + System.getProperty("java.version")
                + " from " + System.getProperty("java.home"));
        System.out.println(args.length + " argument(s):");
        for (int i = 0; i < args.length; ++i) System.out.println("  [" + i + "] " + args[i]);
        if (Arrays.asList(args).contains(QUIT)) return;

        System.out.println("Start me again to see its arguments arrive here; \"hello quit\" ends me.");
        quit.await();
        System.out.println("quit");
    }
}
