// "Report a problem": a free-text report to the vendor, with an optional
// way to reach the sender. Only success or failure is shown; the failure's
// own text may be the server's and says nothing useful to the staff.
import { useState } from "react";

import { Button } from "../../components/ui/button";
import { Input } from "../../components/ui/input";
import { Textarea } from "../../components/ui/textarea";
import { invoke } from "../../lib/commands";

type Status = "idle" | "sending" | "sent" | "error";

export function ReportTab() {
  const [description, setDescription] = useState("");
  const [contact, setContact] = useState("");
  const [status, setStatus] = useState<Status>("idle");

  async function send() {
    setStatus("sending");
    try {
      // Sent as typed: leading spaces may be part of what the staff meant.
      await invoke("submit_bug_report", { input: { description, contact_info: contact === "" ? null : contact } });
      setStatus("sent");
      setDescription("");
    } catch {
      setStatus("error");
    }
  }

  return (
    <div className="flex max-w-xl flex-col gap-3">
      <div>
        <h2 className="text-lg font-semibold">Report a problem</h2>
        <p className="text-sm text-muted-foreground">Tell us what went wrong. We'll take a look.</p>
      </div>
      <Textarea
        rows={4}
        aria-label="What happened?"
        placeholder="What happened?"
        value={description}
        onChange={(event) => setDescription(event.target.value)}
      />
      <Input
        aria-label="Phone number (optional)"
        placeholder="Phone number (optional)"
        value={contact}
        onChange={(event) => setContact(event.target.value)}
      />
      {status === "sent" && (
        <p role="status" className="text-sm text-emerald-700 dark:text-emerald-400">
          Sent. Thank you.
        </p>
      )}
      {status === "error" && (
        <p role="alert" className="text-sm text-destructive">
          Could not send — check your connection and try again.
        </p>
      )}
      <div>
        <Button disabled={status === "sending" || description.trim() === ""} onClick={() => void send()}>
          {status === "sending" ? "Sending…" : "Send report"}
        </Button>
      </div>
    </div>
  );
}
