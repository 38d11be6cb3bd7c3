// The business logo in a circle. Until the picture has loaded, and when it
// cannot be (no logo, a primary out of reach), the caller's fallback shows
// in its place, never a broken-image box.
import { useState, type ReactNode } from "react";
import { cn } from "../lib/utils";

export function LogoCircle({
  address,
  fallback,
  className,
  alt = "Business logo",
}: {
  address: string | null;
  fallback: ReactNode;
  className?: string;
  // Empty where the business's name is written beside it.
  alt?: string;
}) {
  // Keyed by address: a new picture starts unloaded again.
  const [loaded, setLoaded] = useState<string | null>(null);
  const showing = address !== null && loaded === address;
  return (
    <span
      className={cn(
        "relative flex shrink-0 items-center justify-center overflow-hidden rounded-full",
        showing ? "bg-background" : "bg-muted",
        className,
      )}
    >
      {!showing && fallback}
      {address !== null && (
        <img
          key={address}
          src={address}
          alt={alt}
          onLoad={() => setLoaded(address)}
          onError={() => setLoaded((current) => (current === address ? null : current))}
          className={cn("absolute inset-0 size-full object-cover", !showing && "invisible")}
        />
      )}
    </span>
  );
}
