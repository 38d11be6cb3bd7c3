import { UNKNOWN_BACKEND_TEXT } from "../lib/command";

// The one text a failure carries, or "" when it carries none; callers then
// put their own fallback in its place.
export function errorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return "";
}

// What a screen shows for a failure: its text, or the command path's own
// text for one that carries none.
export function failureText(failure: unknown): string {
  return errorText(failure) || UNKNOWN_BACKEND_TEXT;
}
