import { describe, expect, it } from "vitest";

import { appendPinDigit, keepPinDigits, pinKey, removePinDigit } from "./pin";

describe("what a PIN field keeps of a typed or pasted text", () => {
  it.each([
    { typed: "", kept: "" },
    { typed: "12", kept: "12" },
    { typed: "123456", kept: "123456" },
    { typed: "1234567", kept: "123456" },
    { typed: "12-34 56-78", kept: "123456" },
    { typed: "abc", kept: "" },
    { typed: " 4 2 ", kept: "42" },
    { typed: "1.5e3", kept: "153" },
    // Digits of other scripts are not the PIN's digits.
    { typed: "١٢٣4", kept: "4" },
  ])("$typed keeps $kept", ({ typed, kept }) => {
    expect(keepPinDigits(typed)).toBe(kept);
  });
});

describe("entering and removing digits", () => {
  it.each([
    { digits: "", change: "append 7", after: "7" },
    { digits: "12345", change: "append 6", after: "123456" },
    { digits: "123456", change: "append 7", after: "123456" },
    { digits: "123", change: "remove", after: "12" },
    { digits: "", change: "remove", after: "" },
  ])("$change on '$digits' gives '$after'", ({ digits, change, after }) => {
    const next = change === "remove" ? removePinDigit(digits) : appendPinDigit(digits, change.slice(-1));
    expect(next).toBe(after);
  });
});

describe("keys the PIN login answers", () => {
  const plain = { ctrlKey: false, metaKey: false, altKey: false };
  it.each([
    { key: "0", modifiers: plain, answer: { kind: "digit", digit: "0" } },
    { key: "9", modifiers: plain, answer: { kind: "digit", digit: "9" } },
    { key: "Backspace", modifiers: plain, answer: { kind: "backspace" } },
    { key: "Backspace", modifiers: { ...plain, ctrlKey: true }, answer: { kind: "backspace" } },
    { key: "1", modifiers: { ...plain, ctrlKey: true }, answer: null },
    { key: "1", modifiers: { ...plain, metaKey: true }, answer: null },
    { key: "1", modifiers: { ...plain, altKey: true }, answer: null },
    { key: "Enter", modifiers: plain, answer: null },
    { key: "a", modifiers: plain, answer: null },
    { key: "Delete", modifiers: plain, answer: null },
    { key: "F1", modifiers: plain, answer: null },
  ])("$key with $modifiers", ({ key, modifiers, answer }) => {
    expect(pinKey({ key, ...modifiers })).toEqual(answer);
  });
});
