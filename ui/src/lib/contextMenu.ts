// The window's own context menu is only useful for copy and paste, so it
// opens only on editable text and is suppressed everywhere else.

const EDITABLE = 'input, textarea, [contenteditable="true"]';

export function installContextMenuRule(target: Document = document): () => void {
  const listener = (event: Event) => {
    const node = event.target as Node | null;
    const element = node instanceof Element ? node : (node?.parentElement ?? null);
    if (!element?.closest(EDITABLE)) event.preventDefault();
  };
  target.addEventListener("contextmenu", listener);
  return () => target.removeEventListener("contextmenu", listener);
}
