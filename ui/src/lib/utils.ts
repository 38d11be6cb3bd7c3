// Joins class names; a later Tailwind class wins over an earlier one of the
// same kind, so callers can override a component's defaults.
import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
