// The head of every printed document: the logo, the business's name and,
// when set, its address, phone and tax id, over a dashed rule.
import { LogoCircle } from "../components/LogoCircle";
import { useTerminalRole } from "../app/terminalRole";
import { primaryLogoAddress, useSettings } from "../lib/settings";

export const UNNAMED_BUSINESS = "Your Business Name";

export function BusinessHeader() {
  const settings = useSettings().data;
  const address = primaryLogoAddress(settings, useTerminalRole());
  const details = [settings?.business_address, settings?.business_phone, settings?.tax_id ? `Tax ID: ${settings.tax_id}` : null];
  return (
    <div className="mb-3 flex items-center gap-3 border-b border-dashed pb-3">
      {address !== null && <LogoCircle address={address} alt="" fallback={null} className="size-12" />}
      <div className="flex-1 text-center">
        <p className="font-bold">{settings?.business_name || UNNAMED_BUSINESS}</p>
        {details.map(
          (line, index) =>
            line && (
              <p key={index} className="text-xs text-muted-foreground">
                {line}
              </p>
            ),
        )}
      </div>
    </div>
  );
}
