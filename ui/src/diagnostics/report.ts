// Failures of the page itself: the window's listeners put uncaught errors
// and unhandled rejections into the log ring, and a screen that failed to
// render is also reported to the program.
import { invoke } from "../lib/commands";
import { push } from "../lib/log";

// The error type of a render-failure report.
export const RENDER_FAILURE_TYPE = "ui_render_failure";

export function reportRenderFailure(errorType: string, message: string, stack: string | null): void {
  push("error", "frontend", message);
  // Not waited for: a failed report must not fail the page a second time.
  invoke("report_error", {
    input: { error_type: errorType, message, stack_trace: stack, context: null },
  }).catch(() => undefined);
}

function reasonText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

let installed = false;

export function installErrorListeners(target: Window = window): void {
  if (installed) return;
  installed = true;
  target.addEventListener("error", (event: ErrorEvent) => {
    push("error", "frontend", `Uncaught: ${event.error instanceof Error ? event.error.message : event.message}`);
  });
  target.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    push("error", "frontend", `Unhandled rejection: ${reasonText(event.reason)}`);
  });
}
