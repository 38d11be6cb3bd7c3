// The number a detail page's address names, or 0 when it names none (a page
// reads nothing for 0).
export function routeId(text: string | undefined): number {
  const id = Number(text);
  return Number.isSafeInteger(id) && id > 0 ? id : 0;
}
