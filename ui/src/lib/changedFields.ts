// A save that keeps what another terminal changed meanwhile: the record as
// stored now, with only the fields this screen changed laid over it. A field
// the user left as it was loaded goes back as it is stored now, not as this
// screen's older copy had it.
export function mergeChangedFields<T extends object>(stored: T, base: T, edited: T): T {
  const merged = { ...stored };
  for (const key of Object.keys(edited) as (keyof T)[]) {
    if (edited[key] !== base[key]) merged[key] = edited[key];
  }
  return merged;
}
