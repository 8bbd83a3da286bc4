package com.pluma;

import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * Hands start notifications to listeners on one delivery thread, in arrival
 * order. Each text goes to the listeners registered when it arrived; texts
 * that arrive while there is no listener wait for the first one. Listeners
 * run without any lock held, so a listener may register others or wait for
 * the event dispatch thread without blocking the caller.
 */
final class StartupDispatcher {
    private static final class Delivery {
        final String parameters;
        List<StartupListener> targets; // null: waiting for the first listener

        Delivery(String parameters, List<StartupListener> targets) {
            this.parameters = parameters;
            this.targets = targets;
        }
    }

    private final Object lock = new Object();
    private final List<StartupListener> listeners = new ArrayList<StartupListener>();
    private final ArrayDeque<Delivery> queue = new ArrayDeque<Delivery>();
    private final String threadName;
    private Thread worker;

    StartupDispatcher() {
        this("startup-listener-delivery");
    }

    StartupDispatcher(String threadName) {
        this.threadName = threadName;
    }

    void register(StartupListener listener) {
        if (listener == null) throw new NullPointerException("listener");
        synchronized (lock) {
            listeners.add(listener);
            if (listeners.size() == 1) {
                List<StartupListener> first = Collections.singletonList(listener);
                for (Delivery d : queue) {
                    if (d.targets == null) d.targets = first;
                }
            }
            lock.notifyAll();
        }
    }

    void deliver(String parameters) {
        synchronized (lock) {
            List<StartupListener> targets =
                    listeners.isEmpty() ? null : new ArrayList<StartupListener>(listeners);
            queue.add(new Delivery(parameters, targets));
            startWorker();
            lock.notifyAll();
        }
    }

    private void startWorker() {
        if (worker != null) return;
        worker = new Thread(new Runnable() {
            @Override
            public void run() {
                deliverForever();
            }
        }, threadName);
        worker.setDaemon(true);
        worker.start();
    }

    private void deliverForever() {
        for (;;) {
            Delivery next;
            synchronized (lock) {
                while (queue.isEmpty() || queue.peek().targets == null) {
                    try {
                        lock.wait();
                    } catch (InterruptedException e) {
                        // Nobody owns this thread to stop it: keep delivering.
                    }
                }
                next = queue.poll();
            }
            for (StartupListener listener : next.targets) {
                try {
                    listener.startupPerformed(next.parameters);
                } catch (Throwable t) {
                    // One failing listener must not cost the others their notification.
                    Thread.UncaughtExceptionHandler handler = Thread.currentThread().getUncaughtExceptionHandler();
                    if (handler != null) {
                        handler.uncaughtException(Thread.currentThread(), t);
                    }
                }
            }
        }
    }
}
