// The id a detail route names, or 0 when its text is not one (nothing is read then).
export function routeId(text: string | undefined): number {
  const id = Number(text);
  return Number.isSafeInteger(id) && id > 0 ? id : 0;
}
