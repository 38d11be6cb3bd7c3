import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installContextMenuRule } from "./contextMenu";

let uninstall: () => void;

beforeEach(() => {
  document.body.innerHTML = `
    <div id="plain"><span id="label">Total</span></div>
    <input id="name" /><textarea id="notes"></textarea>
    <div contenteditable="true"><b id="inside-editable">bold</b></div>
    <div contenteditable="false"><b id="inside-fixed">fixed</b></div>`;
  uninstall = installContextMenuRule();
});

afterEach(() => uninstall());

function rightClick(id: string): boolean {
  const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
  document.getElementById(id)!.dispatchEvent(event);
  return event.defaultPrevented;
}

describe("context-menu rule", () => {
  it.each([
    ["plain", true],
    ["label", true],
    ["inside-fixed", true],
    ["name", false],
    ["notes", false],
    ["inside-editable", false],
  ])("on #%s the menu is suppressed: %s", (id, suppressed) => {
    expect(rightClick(id)).toBe(suppressed);
  });
});
