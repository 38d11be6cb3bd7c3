// Decides on every page load what comes before the application: the device
// set-up, the connection to the primary, the first run and the sign-in.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { CircleAlert } from "lucide-react";

import { Button } from "../components/ui/button";
import { DebugOverlay } from "../diagnostics/DebugOverlay";
import {
  currentTerminalRole,
  isDeviceRejected,
  loadTerminalRole,
  onSignedOutOnPrimary,
  type TerminalRole,
} from "../lib/command";
import { invoke } from "../lib/commands";
import { push } from "../lib/log";
import { usePrimaryLost } from "../lib/primaryConnection";
import { appVersion } from "../lib/shell";
import { BusinessSetup } from "../firstRun/BusinessSetup";
import { RestoreData } from "../firstRun/RestoreData";
import { FirstUserScreen } from "../session/FirstUserScreen";
import { endLapsedSession } from "../session/currentUser";
import { PinLogin } from "../session/PinLogin";
import { ConnectionAttempt } from "./ConnectionAttempt";
import { DeviceSetup, type RevokedPairing } from "./DeviceSetup";
import { storedDeviceName } from "./pairing";
import { errorText } from "./errorText";
import { PrimaryConnectionCheck } from "./PrimaryConnectionCheck";
import { UpdateBanner } from "../update/UpdateBanner";
import { compareVersions } from "./versionCompare";

export type GateState =
  | "checking-setup"
  | "needs-setup"
  | "connecting"
  | "first-user"
  | "login"
  | "ready"
  | "business-setup"
  | "restore-data";

export const SIGN_IN_AGAIN_TEXT = "The main terminal restarted, so you need to sign in again.";

export function StartGate({ children }: { children: ReactNode }) {
  const [state, setState] = useState<GateState>("checking-setup");
  const [role, setRole] = useState<TerminalRole | null>(null);
  const [startError, setStartError] = useState<string | null>(null);
  const [connectionError, setConnectionError] = useState<string | null>(null);
  const [versionMessage, setVersionMessage] = useState<string | null>(null);
  const [loginNotice, setLoginNotice] = useState<string | null>(null);
  const [revoked, setRevoked] = useState<RevokedPairing | null>(null);
  const primaryLost = usePrimaryLost();
  // The start runs once per page load, also when effects run twice.
  const started = useRef(false);

  async function firstUserCheck() {
    const needsFirstUser = await invoke("needs_first_user_setup");
    setState(needsFirstUser === true ? "first-user" : "login");
  }

  async function connectionAttempt() {
    setConnectionError(null);
    try {
      await invoke("ping");
      // Beside the first-user check: its message may arrive after the gate
      // has moved on, and shows once the application is in use.
      void compareVersions(
        async () => appVersion(),
        () => invoke("get_app_version"),
      ).then((message) => {
        if (message !== undefined) setVersionMessage(message);
      });
      await firstUserCheck();
    } catch (failure) {
      if (isDeviceRejected(failure)) {
        pairAgain();
        return;
      }
      setConnectionError(errorText(failure) || "Could not reach the Primary Terminal");
    }
  }

  function enterConnecting(record: TerminalRole) {
    setRole(record);
    setState("connecting");
    void connectionAttempt();
  }

  async function start() {
    setStartError(null);
    try {
      if ((await invoke("needs_terminal_setup")) === true) {
        setState("needs-setup");
        return;
      }
      const record = await loadTerminalRole();
      setRole(record);
      if (record.role === "secondary") {
        enterConnecting(record);
        return;
      }
      await firstUserCheck();
    } catch (failure) {
      const text = errorText(failure) || "An unknown backend error occurred";
      push("error", "frontend", `Start failed: ${text}`);
      setStartError(text);
    }
  }

  async function completeDeviceSetup() {
    const record = await loadTerminalRole();
    setRole(record);
    // A new primary starts a new business; taking over an existing one's
    // data is offered from the business set-up.
    if (record.role === "secondary") enterConnecting(record);
    else setState("business-setup");
  }

  // The primary refused this device's token: back to the device set-up, on
  // the form to pair with the same primary again.
  const pairAgain = useCallback(() => {
    const record = currentTerminalRole();
    if (record?.role === "secondary") {
      setRevoked({ address: record.primary_ip, port: record.primary_port, deviceName: storedDeviceName() });
    }
    setState("needs-setup");
  }, []);

  // The primary lost this device's session under a signed-in user (it
  // restarted): the PIN login, then back to the same screen.
  useEffect(() => {
    if (state !== "ready") return;
    return onSignedOutOnPrimary(() => {
      if (!endLapsedSession()) return;
      setLoginNotice(SIGN_IN_AGAIN_TEXT);
      setState("login");
    });
  }, [state]);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void start();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const secondary = role?.role === "secondary";

  function step(): ReactNode {
    switch (state) {
      case "checking-setup":
        return startError === null ? null : <StartFailure error={startError} onRetry={start} />;
      case "needs-setup":
        return <DeviceSetup onComplete={completeDeviceSetup} revoked={revoked} />;
      case "connecting":
        return (
          <ConnectionAttempt
            role={role}
            error={connectionError}
            onRetry={() => void connectionAttempt()}
            onSaved={() => {
              setRole(currentTerminalRole() ?? role);
              void connectionAttempt();
            }}
          />
        );
      case "business-setup":
        return <BusinessSetup onDone={firstUserCheck} onRestore={() => setState("restore-data")} />;
      case "restore-data":
        // A failed check leaves the screen as it is; the user may try again.
        return <RestoreData onStartWithout={() => void firstUserCheck().catch(() => {})} />;
      case "first-user":
        return <FirstUserScreen onDone={() => setState("login")} />;
      case "login":
        return (
          <PinLogin
            notice={loginNotice}
            onRejected={secondary ? pairAgain : undefined}
            onLoggedIn={() => {
              setLoginNotice(null);
              setState("ready");
            }}
          />
        );
      case "ready":
        return (
          <>
            {secondary && versionMessage && (
              <div role="status" className="border-b border-amber-500 bg-amber-50 px-4 py-2 text-sm text-amber-900">
                {versionMessage}
              </div>
            )}
            {secondary && <PrimaryConnectionCheck onRejected={pairAgain} />}
            {/* Beneath the "Connection lost" layer nothing takes input. */}
            <div className="contents" inert={secondary && primaryLost}>
              {children}
            </div>
          </>
        );
    }
  }

  // The banner and the overlay come once the device is set up (and, on a
  // secondary, first connected); they stay while the gate moves on.
  const pastSetup = state !== "checking-setup" && state !== "needs-setup" && state !== "connecting";
  return (
    <>
      {pastSetup && <UpdateBanner />}
      {step()}
      {(state === "first-user" || state === "ready") && <DebugOverlay />}
    </>
  );
}

function StartFailure({ error, onRetry }: { error: string; onRetry: () => void }) {
  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-6">
      <div className="flex max-w-sm flex-col items-center gap-4 text-center">
        <CircleAlert className="size-10 text-destructive" />
        <p className="text-sm text-destructive">{error}</p>
        <Button variant="outline" onClick={onRetry}>
          Try again
        </Button>
      </div>
    </div>
  );
}
