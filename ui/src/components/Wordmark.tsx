// The product's wordmark: the mark followed by the name, in the theme's
// primary colour and the text colour. It heads the sign-in screens and the
// About tab; its height comes from the caller (h-10 is 2.5 rem).
import { cn } from "../lib/utils";

export function Wordmark({ className }: { className?: string }) {
  return (
    <svg role="img" aria-label="Velmor" viewBox="0 0 150 32" className={cn("h-10 w-auto", className)}>
      <rect width="32" height="32" rx="7" className="fill-teal-700 dark:fill-teal-400" />
      <path
        d="M8 10h16l-2 10H10z"
        fill="none"
        strokeWidth="2.4"
        strokeLinejoin="round"
        className="stroke-white dark:stroke-black"
      />
      <circle cx="12" cy="24.5" r="1.8" className="fill-white dark:fill-black" />
      <circle cx="20" cy="24.5" r="1.8" className="fill-white dark:fill-black" />
      <text x="42" y="24.5" fontSize="25" fontWeight="700" letterSpacing="-0.5" className="fill-foreground">
        Velmor
      </text>
    </svg>
  );
}
