import { errorText } from "./errorText";

const primaryTooOld =
  "The Primary Terminal is on an older version than this terminal. Update it to avoid errors.";

// The message a secondary shows when it and its primary run different
// program versions: none when they match, undefined when a read failed and
// the last message should stand. Plain text equality: the message does not
// guess which side is older, except when the primary is too old to answer.
export async function compareVersions(
  readThisVersion: () => Promise<string>,
  readPrimaryVersion: () => Promise<string>,
): Promise<string | null | undefined> {
  const [own, primary] = await Promise.allSettled([readThisVersion(), readPrimaryVersion()]);
  if (primary.status === "rejected") {
    return errorText(primary.reason).includes("unknown command") ? primaryTooOld : undefined;
  }
  if (own.status === "rejected") return undefined;
  if (own.value === primary.value) return null;
  return `This terminal is on v${own.value} but the Primary is on v${primary.value}. Update whichever is older to avoid errors.`;
}
