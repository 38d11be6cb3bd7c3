// General: the business logo, this device's display preferences and the
// business details.
import { Monitor, Moon, Sun } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";

import { Button } from "../../components/ui/button";
import { Input } from "../../components/ui/input";
import {
  FONT_SIZES,
  THEMES,
  chooseFontSize,
  chooseTheme,
  followSystemColourScheme,
  storedFontSize,
  storedTheme,
  type FontSize,
  type Theme,
} from "../../lib/display";
import { businessText } from "./fields";
import { ErrorText, Field, SaveRow, Section, type TabProps } from "./parts";

export interface LogoControl {
  address: string | null;
  // Absent where the upload is not offered (a secondary, a user who may not change settings).
  upload?: { pending: boolean; error: string | null; onUpload: () => void };
}

export function GeneralTab({ logo, ...props }: TabProps & { logo: LogoControl }) {
  return (
    <>
      <LogoSection logo={logo} />
      <DisplaySection />
      <BusinessDetails {...props} />
    </>
  );
}

function LogoSection({ logo }: { logo: LogoControl }) {
  const { address, upload } = logo;
  return (
    <Section title="Business logo" description="Shown in the sidebar and header throughout the app.">
      <div className="flex items-center gap-4">
        <div className="flex size-16 shrink-0 items-center justify-center overflow-hidden rounded-full border bg-muted">
          {address ? (
            <img src={address} alt="Current logo" className="size-full object-cover" />
          ) : (
            <span className="text-xs text-muted-foreground">No logo</span>
          )}
        </div>
        {upload && (
          <Button variant="outline" onClick={upload.onUpload} disabled={upload.pending}>
            {upload.pending ? "Selecting…" : address ? "Change logo" : "Upload logo"}
          </Button>
        )}
      </div>
      {upload?.error && <ErrorText>{upload.error}</ErrorText>}
    </Section>
  );
}

const THEME_CHOICES: Record<Theme, { label: string; icon: ReactNode }> = {
  light: { label: "Light", icon: <Sun /> },
  dark: { label: "Dark", icon: <Moon /> },
  system: { label: "System", icon: <Monitor /> },
};

const capitalised = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

function DisplaySection() {
  const [theme, setTheme] = useState<Theme>(storedTheme);
  const [fontSize, setFontSize] = useState<FontSize>(storedFontSize);

  // While this is on screen, "system" follows the system's changes at once.
  useEffect(() => followSystemColourScheme(), []);

  return (
    <Section title="Display" description="These are saved on this device only.">
      <div className="grid gap-2">
        <p className="text-sm font-medium">Theme</p>
        <div role="group" aria-label="Theme" className="flex flex-wrap gap-2">
          {THEMES.map((choice) => (
            <Choice
              key={choice}
              chosen={theme === choice}
              onClick={() => {
                chooseTheme(choice);
                setTheme(choice);
              }}
            >
              {THEME_CHOICES[choice].icon}
              {THEME_CHOICES[choice].label}
            </Choice>
          ))}
        </div>
      </div>
      <div className="grid gap-2">
        <p className="text-sm font-medium">Font size</p>
        <div role="group" aria-label="Font size" className="flex flex-wrap gap-2">
          {FONT_SIZES.map((choice) => (
            <Choice
              key={choice}
              chosen={fontSize === choice}
              onClick={() => {
                chooseFontSize(choice);
                setFontSize(choice);
              }}
            >
              {capitalised(choice)}
            </Choice>
          ))}
        </div>
      </div>
    </Section>
  );
}

function Choice({ chosen, onClick, children }: { chosen: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <Button
      variant={chosen ? "default" : "outline"}
      aria-pressed={chosen}
      onClick={onClick}
      className="min-w-24"
    >
      {children}
    </Button>
  );
}

const BUSINESS_FIELDS = [
  { field: "business_name", id: "business-name", label: "Business name", placeholder: "e.g. Hodan General Store" },
  {
    field: "business_address",
    id: "business-address",
    label: "Business address",
    placeholder: "e.g. Bakara Market, Mogadishu",
  },
  { field: "business_phone", id: "business-phone", label: "Business phone", placeholder: "e.g. 061 234 5678" },
  { field: "tax_id", id: "tax-id", label: "Tax ID (optional)", placeholder: "Leave blank if not tax-registered" },
] as const;

function BusinessDetails({ working, change, save }: TabProps) {
  return (
    <Section title="Business details">
      {BUSINESS_FIELDS.map(({ field, id, label, placeholder }) => (
        <Field key={field} id={id} label={label}>
          <Input
            id={id}
            value={working[field] ?? ""}
            placeholder={placeholder}
            readOnly={!save.allowed}
            onChange={(event) => change({ [field]: businessText(event.target.value) })}
          />
        </Field>
      ))}
      <SaveRow save={save} />
    </Section>
  );
}
