import { describe, expect, it } from "vitest";
import { shortenHome } from "./home";

describe("home-shortening", () => {
  it.each([
    ["/home/ada/projects/x", "~/projects/x"],
    ["/Users/ada/Documents", "~/Documents"],
    ["/home/ada", "~"],
    ["/home/ada/", "~/"],
    ["/homework/ada/x", "/homework/ada/x"],
    ["/home/", "/home/"],
    ["/root/x", "/root/x"],
    ["home/ada/x", "home/ada/x"],
    ["C:\\Users\\ada\\x", "C:\\Users\\ada\\x"],
    ["/var/home/ada", "/var/home/ada"],
  ])("%s shows as %s", (path, shown) => {
    expect(shortenHome(path)).toBe(shown);
  });
});
