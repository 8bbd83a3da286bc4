import com.pluma.Controller;

/**
 * Runs the example's main as the launcher would and hands it later starts the
 * way the launcher's notification thread does: the application must print
 * each one and end at the one that says "quit".
 */
public final class HelloDriver {
    public static void main(String[] args) throws Exception {
        Thread application = new Thread(() -> {
            try {
                com.example.hello.Hello.main(new String[] {"one", "two words"});
            } catch (InterruptedException e) {
                throw new IllegalStateException(e);
            }
        });
        application.start();
        Controller.startupPerformed("-open file.txt");
        Controller.startupPerformed(null);
        Controller.startupPerformed("-console quit");
        application.join(30000);
        System.out.println(application.isAlive() ? "driver: still running" : "driver: ended");
    }
}
