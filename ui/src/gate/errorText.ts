// The one text a failure carries, or "" when it carries none; callers then
// put their own fallback in its place.
export function errorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return "";
}
