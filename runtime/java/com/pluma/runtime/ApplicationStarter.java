package com.pluma.runtime;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/** What both launcher classes' main does: set up the output and run the application's main. */
public final class ApplicationStarter {
    private ApplicationStarter() {}

    /**
     * Starts the application named by the launcher's arguments. An exception
     * of the application's main leaves here unchanged, so that the launcher
     * reports the application's own exception.
     */
    public static void start(String[] launcherArguments) throws Throwable {
        ExactProperties.apply();
        LaunchArguments arguments = LaunchArguments.parse(launcherArguments);
        LaunchArguments.setCurrent(arguments);
        // Without an output file nothing of the redirection is loaded or run.
        if (!arguments.getErrorFile().isEmpty() || !arguments.getOutputFile().isEmpty()) {
            OutputRedirect.apply(arguments);
        }
        ClassLoader loader = Thread.currentThread().getContextClassLoader();
        if (loader == null) loader = ClassLoader.getSystemClassLoader();
        Class<?> mainClass = Class.forName(arguments.getMainClass(), true, loader);
        // The java command's own lookup: one public method, checked to be static.
        Method main = mainClass.getMethod("main", String[].class);
        if (!Modifier.isStatic(main.getModifiers())) {
            throw new NoSuchMethodException(arguments.getMainClass() + ".main(String[]) is not static");
        }
        // Like the java command, the main class need not be public; only then
        // is the access check switched off.
        if (!Modifier.isPublic(main.getDeclaringClass().getModifiers())) main.setAccessible(true);
        try {
            main.invoke(null, (Object) arguments.getApplicationArguments());
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }
}
