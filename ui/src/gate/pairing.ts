// Pairing with a primary terminal. It goes straight to the primary rather
// than through the command path: this device has no role yet, and the
// primary's pairing endpoint is not a command.
export async function requestPairing(
  address: string,
  port: number,
  deviceName: string,
  code: string,
): Promise<string> {
  // A fetch that gets no response rejects with the browser's own network
  // error, which is what the form shows then.
  const response = await fetch(`http://${address}:${port}/pair`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ device_name: deviceName, code }),
  });
  if (!response.ok) {
    const body = await response.text();
    throw new Error(body || `Pairing failed (${response.status})`);
  }
  const reply = (await response.json()) as { token: string };
  return reply.token;
}

// The name this device paired under, kept in the page's local storage so a
// till whose access was revoked can pair again without retyping it.
const DEVICE_NAME_KEY = "deviceName";

export function storedDeviceName(): string {
  try {
    return window.localStorage.getItem(DEVICE_NAME_KEY) ?? "";
  } catch {
    return "";
  }
}

export function storeDeviceName(name: string): void {
  try {
    window.localStorage.setItem(DEVICE_NAME_KEY, name);
  } catch {
    // Storage refused: the name is typed again should this till pair again.
  }
}
