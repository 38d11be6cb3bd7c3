// Gives a new terminal its role: the primary that holds the shop's data, or a
// secondary paired with an existing primary.
import { useRef, useState, type FormEvent, type ReactNode } from "react";
import { LoaderCircle, MonitorSmartphone, Server } from "lucide-react";

import { Button } from "../components/ui/button";
import { Input } from "../components/ui/input";
import { Label } from "../components/ui/label";
import { invoke } from "../lib/commands";
import { errorText } from "./errorText";
import { requestPairing } from "./pairing";

type Step = "choose" | "secondary-form" | "secondary-done";

export function DeviceSetup({ onComplete }: { onComplete: () => Promise<void> }) {
  const [step, setStep] = useState<Step>("choose");
  const [address, setAddress] = useState("");
  const [port, setPort] = useState("8420");
  const [deviceName, setDeviceName] = useState("");
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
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

  if (step === "choose") {
    return (
      <Centered>
        <div className="space-y-2 text-center">
          <h1 className="text-2xl font-semibold tracking-tight">Set up this device</h1>
          <p className="text-muted-foreground">Every device needs to know its role before it can be used.</p>
        </div>
        <div className="grid w-full gap-3">
          <Choice
            icon={busy ? <LoaderCircle className="size-6 animate-spin" /> : <Server className="size-6" />}
            title="Main Terminal"
            line="This device holds the shop's data. Most setups start here."
            disabled={busy}
            onClick={becomePrimary}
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
