package com.pluma;

/**
 * Receives the arguments of later starts of a single-instance application.
 * Register one with {@link Controller#registerStartupListener}.
 */
public interface StartupListener {
    /**
     * Called once per later start, in the order the starts happened, on a
     * thread of the runtime (not the event dispatch thread).
     *
     * @param parameters the command line text after the program name, or null
     *     when that start had no arguments
     */
    void startupPerformed(String parameters);
}
