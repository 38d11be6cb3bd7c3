// The About tab: version and build, a check for updates by hand, the
// vendor's support contacts and the diagnostics text for support.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";

import { CopyButton } from "../../components/CopyButton";
import { Wordmark } from "../../components/Wordmark";
import { Button } from "../../components/ui/button";
import { diagnosticsText } from "../../diagnostics/diagnosticsText";
import { currentTerminalRole } from "../../lib/command";
import { invoke } from "../../lib/commands";
import { queryClient, queryKeys } from "../../lib/queryClient";
import { appVersion, checkForUpdate } from "../../lib/shell";

// The About record, fixed at build time.
export const ABOUT = {
  product: "Velmor",
  tagline: "",
  website: "",
  support: __SUPPORT__,
  copyright: "© 2026 Velmor. All rights reserved.",
};

const HAND_CHECK_TIMEOUT_MS = 15000;

function failureMessage(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

// The result line of a check by hand.
export function updateCheckText(outcome: { current: string; version: string | null } | { failure: unknown }): string {
  if ("failure" in outcome) {
    const message = failureMessage(outcome.failure);
    if (message.includes("fallback platforms")) {
      return "Automatic updates aren't available for this type of install. Download the latest installer instead.";
    }
    return `Update check failed: ${message}`;
  }
  return outcome.version === null
    ? `You're on the latest version (v${outcome.current}).`
    : `You have v${outcome.current}. v${outcome.version} is available.`;
}

function Heading({ children }: { children: string }) {
  return <h3 className="text-base font-semibold">{children}</h3>;
}

function Result({ text }: { text: string | null }) {
  if (text === null) return null;
  return (
    <p role="status" className="text-sm break-words text-muted-foreground">
      {text}
    </p>
  );
}

export function AboutTab() {
  const version = useQuery({ queryKey: queryKeys.appVersion, queryFn: appVersion, staleTime: Infinity });
  const [checking, setChecking] = useState(false);
  const [checkResult, setCheckResult] = useState<string | null>(null);
  const [collecting, setCollecting] = useState(false);
  const [copyResult, setCopyResult] = useState<string | null>(null);

  async function checkByHand() {
    setChecking(true);
    setCheckResult(null);
    try {
      const current = await appVersion();
      try {
        const offer = await checkForUpdate(HAND_CHECK_TIMEOUT_MS);
        setCheckResult(updateCheckText({ current, version: offer?.version ?? null }));
      } catch (failure) {
        setCheckResult(updateCheckText({ failure }));
      }
    } catch (failure) {
      setCheckResult(updateCheckText({ failure }));
    } finally {
      setChecking(false);
    }
  }

  async function copyDiagnostics() {
    setCollecting(true);
    setCopyResult(null);
    try {
      let debugLog = null;
      try {
        debugLog = await invoke("get_debug_logs");
      } catch {
        // The text is made without the recent problems.
      }
      const text = diagnosticsText({
        version: queryClient.getQueryData<string>(queryKeys.appVersion),
        buildId: __BUILD_ID__,
        userAgent: navigator.userAgent,
        role: currentTerminalRole(),
        now: new Date(),
        debugLog,
      });
      try {
        await navigator.clipboard.writeText(text);
        setCopyResult("Copied. Paste it into a message to support.");
      } catch {
        setCopyResult("Couldn't copy. Please try again.");
      }
    } finally {
      setCollecting(false);
    }
  }

  return (
    <div className="flex max-w-xl flex-col gap-6">
      <div className="flex flex-col gap-2">
        <Wordmark className="h-9 self-start" />
        {ABOUT.tagline && <p>{ABOUT.tagline}</p>}
        <p className="text-sm text-muted-foreground">
          Version {version.data ?? "…"} · build {__BUILD_ID__}
        </p>
      </div>

      <section className="flex flex-col items-start gap-2">
        <Heading>Updates</Heading>
        <Button variant="outline" size="sm" disabled={checking} onClick={() => void checkByHand()}>
          {checking ? "Checking…" : "Check for updates"}
        </Button>
        <Result text={checkResult} />
      </section>

      <section className="flex flex-col items-start gap-2">
        <Heading>Support</Heading>
        <div className="flex items-center gap-3 text-sm">
          <span>{ABOUT.support.email}</span>
          <CopyButton text={ABOUT.support.email} label="Copy email" />
        </div>
        <div className="flex items-center gap-3 text-sm">
          <span>{ABOUT.support.phoneShown}</span>
          <CopyButton text={ABOUT.support.phone} label="Copy number" />
        </div>
        {ABOUT.website && <p className="text-sm">{ABOUT.website}</p>}
      </section>

      <section className="flex flex-col items-start gap-2">
        <Heading>Having a problem?</Heading>
        <p className="text-sm">
          Copy the technical details and send them to support. They don't include your sales, customers or balances.
        </p>
        <Button variant="outline" size="sm" disabled={collecting} onClick={() => void copyDiagnostics()}>
          {collecting ? "Collecting…" : "Copy diagnostics"}
        </Button>
        <Result text={copyResult} />
      </section>

      <p className="text-xs text-muted-foreground">{ABOUT.copyright}</p>
    </div>
  );
}
