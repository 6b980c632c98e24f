import { describe, expect, it } from "vitest";
import { shortenHome } from "./home";

describe("home-shortening", () => {
  it.each([
    ["/home/ada/projects/x", "/home/ada", "~/projects/x"],
    ["/home/ada", "/home/ada", "~"],
    ["/home/ada/", "/home/ada", "~/"],
    ["/Users/ada/Documents", "/Users/ada", "~/Documents"],
    ["/home/ada/x", "/home/ada/", "~/x"],
    // Another user's home is theirs, not "~".
    ["/home/mallory/bin/build", "/home/ada", "/home/mallory/bin/build"],
    ["/Users/ann/Work", "/home/ada", "/Users/ann/Work"],
    ["/home/adam/x", "/home/ada", "/home/adam/x"],
    ["/srv/home/ada", "/home/ada", "/srv/home/ada"],
    ["home/ada/x", "/home/ada", "home/ada/x"],
    ["/var/lib/kelo", "/var/lib/kelo", "~"],
    // Not known yet, the top of the disk, a Windows profile: nothing is shortened.
    ["/home/ada/x", null, "/home/ada/x"],
    ["/home/ada/x", "/", "/home/ada/x"],
    ["C:\\Users\\ada\\x", "C:\\Users\\ada", "C:\\Users\\ada\\x"],
  ])("%s with the home %s shows as %s", (path, home, shown) => {
    expect(shortenHome(path, home)).toBe(shown);
  });
});
