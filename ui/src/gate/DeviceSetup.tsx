// Gives a new terminal its role: the primary that holds the shop's data, or a
// secondary paired with an existing primary.
import { useRef, useState, type FormEvent, type ReactNode } from "react";
import { LoaderCircle, MonitorSmartphone, Server } from "lucide-react";

import { Button } from "../components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../components/ui/dialog";
import { Input } from "../components/ui/input";
import { Label } from "../components/ui/label";
import { invoke } from "../lib/commands";
import { errorText } from "./errorText";
import { requestPairing, storeDeviceName } from "./pairing";

type Step = "choose" | "secondary-form" | "secondary-done";

export const REVOKED_TEXT = "This till's access was revoked on the main terminal. Ask the owner for a new pairing code.";

// A till that the primary no longer admits: where it was paired, and under
// which name, so pairing again needs only the new code.
export interface RevokedPairing {
  address: string;
  port: number;
  deviceName: string;
}

export function DeviceSetup({
  onComplete,
  revoked = null,
}: {
  onComplete: () => Promise<void>;
  revoked?: RevokedPairing | null;
}) {
  const [step, setStep] = useState<Step>(revoked ? "secondary-form" : "choose");
  const [address, setAddress] = useState(revoked?.address ?? "");
  const [port, setPort] = useState(revoked ? String(revoked.port) : "8420");
  const [deviceName, setDeviceName] = useState(revoked?.deviceName ?? "");
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // Making a paired till the primary starts a second shop with empty books:
  // asked once more before it is done.
  const [confirmingPrimary, setConfirmingPrimary] = useState(false);
  // A retry after the role load failed must not set the primary up twice.
  const primaryConfirmed = useRef(false);

  async function becomePrimary() {
    setError(null);
    setBusy(true);
    try {
      if (!primaryConfirmed.current) {
        await invoke("confirm_primary_setup");
        primaryConfirmed.current = true;
      }
      await onComplete();
    } catch (failure) {
      setError(errorText(failure) || "An unknown backend error occurred");
    } finally {
      setBusy(false);
    }
  }

  async function pair(event: FormEvent) {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      const portNumber = Number.parseInt(port, 10);
      const token = await requestPairing(address, portNumber, deviceName, code);
      await invoke("save_secondary_config", {
        input: { primary_ip: address, primary_port: portNumber, device_token: token },
      });
      storeDeviceName(deviceName);
      setStep("secondary-done");
    } catch (failure) {
      setError(errorText(failure) || "Pairing failed");
    } finally {
      setBusy(false);
    }
  }

  async function finishPairing() {
    setError(null);
    setBusy(true);
    try {
      await onComplete();
    } catch (failure) {
      setError(errorText(failure) || "An unknown backend error occurred");
    } finally {
      setBusy(false);
    }
  }

  function go(next: Step) {
    setError(null);
    setStep(next);
  }

  const errorLine = error && <p className="text-sm text-destructive">{error}</p>;
  const revokedLine = revoked && (
    <p role="alert" className="rounded-md border border-amber-500 bg-amber-50 px-3 py-2 text-center text-sm text-amber-900">
      {REVOKED_TEXT}
    </p>
  );

  if (step === "choose") {
    return (
      <Centered>
        <div className="space-y-2 text-center">
          <h1 className="text-2xl font-semibold tracking-tight">Set up this device</h1>
          <p className="text-muted-foreground">Every device needs to know its role before it can be used.</p>
        </div>
        {revokedLine}
        <div className="grid w-full gap-3">
          <Choice
            icon={busy ? <LoaderCircle className="size-6 animate-spin" /> : <Server className="size-6" />}
            title="Main Terminal"
            line="This device holds the shop's data. Most setups start here."
            disabled={busy}
            onClick={() => (revoked ? setConfirmingPrimary(true) : void becomePrimary())}
          />
          <Choice
            icon={<MonitorSmartphone className="size-6" />}
            title="Connect to a Terminal"
            line="This is an extra register, connecting to an existing Main Terminal."
            disabled={busy}
            onClick={() => go("secondary-form")}
          />
        </div>
        {error && (
          <div className="flex flex-col items-center gap-2 text-center">
            {errorLine}
            <Button variant="outline" size="sm" disabled={busy} onClick={becomePrimary}>
              Try again
            </Button>
          </div>
        )}
        <Dialog open={confirmingPrimary} onOpenChange={setConfirmingPrimary}>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>Start a new, separate shop on this computer?</DialogTitle>
              <DialogDescription>
                This till stops being a register of the main terminal. This computer becomes a main terminal of its
                own: a new, separate shop with empty books, without the main terminal's products, sales or accounts.
                To keep selling for the same shop, ask the owner for a new pairing code instead.
              </DialogDescription>
            </DialogHeader>
            <DialogFooter>
              <Button
                variant="destructive"
                onClick={() => {
                  setConfirmingPrimary(false);
                  void becomePrimary();
                }}
              >
                Start a new shop
              </Button>
              <Button variant="outline" onClick={() => setConfirmingPrimary(false)}>
                Cancel
              </Button>
            </DialogFooter>
          </DialogContent>
        </Dialog>
      </Centered>
    );
  }

  if (step === "secondary-form") {
    return (
      <Centered>
        <div className="space-y-2 text-center">
          <h1 className="text-2xl font-semibold tracking-tight">Connect to a Terminal</h1>
          <p className="text-muted-foreground">
            Enter the address and pairing code shown on the Main Terminal's Settings screen.
          </p>
        </div>
        {revokedLine}
        <form onSubmit={pair} className="w-full space-y-4">
          <div className="grid grid-cols-[1fr_7rem] gap-3">
            <div className="space-y-1.5">
              <Label htmlFor="primary-ip">Terminal address</Label>
              <Input
                id="primary-ip"
                placeholder="192.168.1.5"
                value={address}
                onChange={(e) => setAddress(e.target.value)}
              />
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="primary-port">Port</Label>
              <Input id="primary-port" inputMode="numeric" value={port} onChange={(e) => setPort(e.target.value)} />
            </div>
          </div>
          <div className="space-y-1.5">
            <Label htmlFor="device-name">This device's name</Label>
            <Input
              id="device-name"
              placeholder="e.g. Register 2"
              value={deviceName}
              onChange={(e) => setDeviceName(e.target.value)}
            />
          </div>
          <div className="space-y-1.5">
            <Label htmlFor="pairing-code">Pairing code</Label>
            <Input
              id="pairing-code"
              inputMode="numeric"
              className="h-12 text-center font-mono text-2xl tracking-[0.5em]"
              value={code}
              onChange={(e) => setCode(e.target.value)}
            />
          </div>
          {errorLine}
          <div className="flex gap-2">
            <Button type="submit" className="flex-1" disabled={busy}>
              {busy ? "Connecting…" : "Connect"}
            </Button>
            <Button type="button" variant="outline" onClick={() => go("choose")}>
              Back
            </Button>
          </div>
        </form>
      </Centered>
    );
  }

  return (
    <Centered>
      <div className="space-y-2 text-center">
        <h1 className="text-2xl font-semibold tracking-tight">Connected</h1>
        <p className="text-muted-foreground">This device is paired as a Secondary Terminal.</p>
      </div>
      {errorLine}
      <Button disabled={busy} onClick={finishPairing}>
        Continue
      </Button>
    </Centered>
  );
}

function Centered({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-6">
      <div className="flex w-full max-w-md flex-col items-center gap-6">{children}</div>
    </div>
  );
}

function Choice({
  icon,
  title,
  line,
  disabled,
  onClick,
}: {
  icon: ReactNode;
  title: string;
  line: string;
  disabled: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      className="flex w-full items-center gap-4 rounded-xl border bg-card p-5 text-left text-card-foreground shadow-sm transition-colors hover:border-primary hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none disabled:pointer-events-none disabled:opacity-60"
    >
      <span className="flex size-12 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary">
        {icon}
      </span>
      <span className="space-y-1">
        <span className="block font-semibold">{title}</span>
        <span className="block text-sm text-muted-foreground">{line}</span>
      </span>
    </button>
  );
}
