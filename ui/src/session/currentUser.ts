// Who is signed in on this page: filled only by a successful login, emptied
// only by a page reload. Signing out loads the start page again, so the start
// gate begins with every cache empty and ends at the PIN login.
import { useSyncExternalStore } from "react";

import { invoke, type User } from "../lib/commands";

let signedIn: User | null = null;
// Set when the primary ended the session under a signed-in user, until the
// next login: what the screens hold then is kept for after the sign-in.
let lapsed = false;
let signingOut = false;
const listeners = new Set<() => void>();

export function currentUser(): User | null {
  return signedIn;
}

export async function logIn(pin: string): Promise<User> {
  const user = await invoke("login", { pin });
  signedIn = user;
  lapsed = false;
  notify();
  return user;
}

// The primary no longer knows this device's session: whoever was signed in
// must sign in again. False when no one was signed in (or signing out),
// so that case needs nothing more.
export function endLapsedSession(): boolean {
  if (signedIn === null || signingOut) return false;
  signedIn = null;
  lapsed = true;
  notify();
  return true;
}

export function sessionLapsed(): boolean {
  return lapsed;
}

function notify() {
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useCurrentUser(): User | null {
  return useSyncExternalStore(subscribe, currentUser);
}

// Loads the page afresh at the start page, never at the current address: the
// next person signs in onto the start of their own role (a cashier on the
// register), not onto the screen the last person left open.
export function restartAtStartPage(): void {
  window.location.replace("/");
}

// Runs `logout`, then restarts whatever it answered: a failed logout (on a
// secondary the primary does not offer it) must never keep anyone signed in.
// The command path has already written a failure to the log ring.
export async function signOut(restart: () => void = restartAtStartPage): Promise<void> {
  // The session ends on purpose: the restart, not the sign-in line, follows.
  signingOut = true;
  try {
    await invoke("logout");
  } catch {
    // Logged by the command path; the restart below signs the user out.
  } finally {
    restart();
  }
}
