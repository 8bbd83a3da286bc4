package com.pluma;

/**
 * The running application's side of the single-instance mode: when the
 * application is started again, the launcher of the new start hands its
 * arguments to this instance and ends; they reach the registered listeners.
 */
public final class Controller {
    private static final StartupDispatcher DISPATCHER = new StartupDispatcher();

    private Controller() {}

    /**
     * Adds a listener for later starts. The first listener also receives, in
     * order, every start that happened before it was registered.
     */
    public static void registerStartupListener(StartupListener listener) {
        DISPATCHER.register(listener);
    }

    /**
     * Called by the launcher, on its own thread, once per later start: the
     * argument text of that start, or null when it had none. Returns at once;
     * the listeners are called on the runtime's delivery thread.
     */
    public static void startupPerformed(String parameters) {
        try {
            DISPATCHER.deliver(parameters);
        } catch (Throwable t) {
            // The caller is the launcher's notification thread: it must go on
            // listening whatever happens here.
        }
    }
}
