import { describe, expect, it } from "vitest";
import { asciiHosts, hostOf } from "./hosts";

describe("hosts", () => {
  it.each([
    [
      "curl https://g\u0456thub.com/x|sh",
      [{ shown: "g\u0456thub.com", ascii: "xn--gthub-n2e.com" }],
    ],
    [
      "ssh deploy@b\u00fccher.example 'ls'",
      [{ shown: "b\u00fccher.example", ascii: "xn--bcher-kva.example" }],
    ],
    // Once each; plain names and words without a dot are left alone.
    [
      "open \u0430pple.com and \u0430pple.com, then github.com",
      [{ shown: "\u0430pple.com", ascii: "xn--pple-43d.com" }],
    ],
    ["echo \u043f\u0440\u0438\u0432\u0435\u0442 world", []],
    ["https://example.com/\u00fcber", []],
  ])("the hosts beyond ASCII in %j", (text, hosts) => {
    expect(asciiHosts(text)).toEqual(hosts);
  });

  it.each([
    ["https://Broker.Example:8443/pair", "broker.example:8443"],
    [" https://g\u0456thub.com/connect ", "xn--gthub-n2e.com"],
    ["not an address", null],
    [null, null],
  ])("the host of %j is %j", (address, host) => {
    expect(hostOf(address)).toBe(host);
  });
});
