// Stands in for a first-run or sign-in screen that is not built yet, so the
// gate's flow can still be followed on screen.
export function StepPlaceholder({ title }: { title: string }) {
  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-6">
      <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
    </div>
  );
}
