package io.pluma.pack;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.Locale;

/**
 * The packer to run: the one the plugin jar carries for this system, written
 * into the work folder with both stubs and the product runtime beside it (the
 * layout of dist/, where the packer looks for them), or one the user names.
 */
public final class PackerTools {
    /** The parameter that names a packer built elsewhere. */
    public static final String EXECUTABLE_PARAMETER = "plmpackExecutable";
    private static final String BUNDLE = "bundle/";
    private static final String[] BESIDE_PACKER = {"launcher.exe", "launcherc.exe", "runtime/twlruntime.jar"};

    private PackerTools() {}

    /** "linux-x64" or "windows-x64" for the systems the plugin carries a packer for, otherwise null. */
    public static String platform(String osName, String osArch) {
        String os = osName.toLowerCase(Locale.ROOT);
        String arch = osArch.toLowerCase(Locale.ROOT);
        if (!arch.equals("amd64") && !arch.equals("x86_64")) return null;
        if (os.startsWith("linux")) return "linux-x64";
        if (os.startsWith("windows")) return "windows-x64";
        return null;
    }

    /** The packer's file name on a platform. */
    public static String packerName(String platform) {
        return platform.startsWith("windows") ? "plmpack.exe" : "plmpack";
    }

    /**
     * The packer to run on {@code osName}/{@code osArch}: {@code given}, or the carried one written into
     * {@code workDirectory}; {@code tool}'s terms name the setting for another packer.
     */
    public static Path prepare(BuildTool tool, Path workDirectory, Path given, String osName, String osArch)
            throws PackException {
        if (given != null) {
            if (!Files.isRegularFile(given))
                throw new PackException(EXECUTABLE_PARAMETER + " names " + given + ", which is not a file");
            return given;
        }
        String platform = platform(osName, osArch);
        if (platform == null)
            throw new PackException(tool.pluginName() + " carries plmpack for Linux x64 and Windows x64, not for "
                    + osName + " " + osArch + ": build plmpack on this system and name it with "
                    + tool.assignment(EXECUTABLE_PARAMETER, "PATH")
                    + ", with launcher.exe, launcherc.exe and runtime/twlruntime.jar beside it as in dist/");
        String name = packerName(platform);
        Path packer = workDirectory.resolve(name);
        extract(BUNDLE + platform + "/" + name, packer);
        for (String file : BESIDE_PACKER) extract(BUNDLE + file, workDirectory.resolve(file));
        if (!packer.toFile().setExecutable(true))
            throw new PackException("cannot make " + packer + " executable");
        return packer;
    }

    private static void extract(String resource, Path target) throws PackException {
        try (InputStream in = PackerTools.class.getResourceAsStream(resource)) {
            if (in == null) throw new PackException("the plugin jar has no " + resource + ": it was built without it");
            Files.createDirectories(target.getParent());
            Files.copy(in, target, StandardCopyOption.REPLACE_EXISTING);
        } catch (IOException e) {
            throw new PackException("cannot write " + target + ": " + e.getMessage(), e);
        }
    }
}
