package com.pluma;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

class StartupDispatcherTest {
    /** Stands for null in a queue that cannot hold null. */
    private static final String NULL = "<null>";

    /** A listener that queues what it receives; take() waits for the next one. */
    static final class Recorder implements StartupListener {
        final BlockingQueue<String> received = new LinkedBlockingQueue<>();

        @Override
        public void startupPerformed(String parameters) {
            received.add(parameters == null ? NULL : parameters);
        }

        String take() throws InterruptedException {
            String s = received.poll(30, TimeUnit.SECONDS);
            if (s == null) throw new AssertionError("no notification arrived");
            return s == NULL ? null : s;
        }

        List<String> take(int n) throws InterruptedException {
            List<String> out = new ArrayList<>();
            for (int i = 0; i < n; ++i) out.add(take());
            return out;
        }
    }

    /** Waits until the dispatcher has handed out everything queued before it. */
    private static void drain(StartupDispatcher dispatcher, Recorder sink) throws InterruptedException {
        dispatcher.deliver("drain");
        while (!"drain".equals(sink.take())) {
            // earlier notifications of this recorder
        }
    }

    @Test
    void startsBeforeTheFirstListenerReachItInOrder() throws Exception {
        StartupDispatcher dispatcher = new StartupDispatcher();
        dispatcher.deliver("-open a.txt");
        dispatcher.deliver(null);
        dispatcher.deliver("-open b.txt");
        Recorder first = new Recorder();
        dispatcher.register(first);
        assertEquals(Arrays.asList("-open a.txt", null, "-open b.txt"), first.take(3));
    }

    @Test
    void eachStartGoesToTheListenersRegisteredWhenItArrived() throws Exception {
        StartupDispatcher dispatcher = new StartupDispatcher();
        dispatcher.deliver("early");
        Recorder first = new Recorder();
        dispatcher.register(first);
        assertEquals("early", first.take());
        Recorder second = new Recorder();
        dispatcher.register(second);
        dispatcher.deliver("late");
        assertEquals("late", first.take());
        assertEquals("late", second.take());
        drain(dispatcher, second);
        assertTrue(second.received.isEmpty(), "the second listener got an earlier start: " + second.received);
    }

    @Test
    void aFailingListenerDoesNotStopTheOthers() throws Exception {
        StartupDispatcher dispatcher = new StartupDispatcher();
        dispatcher.register(p -> {
            throw new IllegalStateException("listener failed");
        });
        Recorder recorder = new Recorder();
        dispatcher.register(recorder);
        dispatcher.deliver("one");
        dispatcher.deliver("two");
        assertEquals(Arrays.asList("one", "two"), recorder.take(2));
    }

    @Test
    void aListenerMayRegisterAnotherWhileBeingCalled() throws Exception {
        StartupDispatcher dispatcher = new StartupDispatcher();
        Recorder late = new Recorder();
        CountDownLatch registered = new CountDownLatch(1);
        dispatcher.register(p -> {
            dispatcher.register(late);
            registered.countDown();
        });
        dispatcher.deliver("first");
        assertTrue(registered.await(30, TimeUnit.SECONDS));
        dispatcher.deliver("second");
        assertEquals("second", late.take());
    }

    @Test
    void concurrentStartsAllArriveInTheOrderOfEachSender() throws Exception {
        StartupDispatcher dispatcher = new StartupDispatcher();
        Recorder recorder = new Recorder();
        int senders = 8;
        int perSender = 200;
        List<Thread> threads = new ArrayList<>();
        for (int s = 0; s < senders; ++s) {
            final int sender = s;
            threads.add(new Thread(() -> {
                for (int i = 0; i < perSender; ++i) dispatcher.deliver(sender + ":" + i);
            }));
        }
        threads.forEach(Thread::start);
        dispatcher.register(recorder); // while the senders run
        for (Thread t : threads) t.join();
        int[] next = new int[senders];
        for (String s : recorder.take(senders * perSender)) {
            String[] parts = s.split(":");
            int sender = Integer.parseInt(parts[0]);
            assertEquals(next[sender]++, Integer.parseInt(parts[1]), "out of order: " + s);
        }
    }

    @Test
    void aNullListenerIsRefused() {
        assertThrows(NullPointerException.class, () -> new StartupDispatcher().register(null));
    }

    @Test
    void theControllerDeliversTheLaunchersCalls() throws Exception {
        // The only test of the process-wide controller: its state lives as long as the JVM.
        Controller.startupPerformed("before");
        Recorder recorder = new Recorder();
        Controller.registerStartupListener(recorder);
        Controller.startupPerformed(null);
        assertEquals("before", recorder.take());
        assertNull(recorder.take());
    }
}
