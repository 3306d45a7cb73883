// Asks for an axis and an offset in a form, then offsets every line of the
// program by it. Run: tapewright-run --nc ../sample.nc --out out.nc offset.psc OffsetForm.psc
uses OffsetForm;

begin
  if OffsetDialog.ShowModal = mrOk then
  begin
    SelectAll;
    Offset(AxisBox.Items[AxisBox.ItemIndex], StrToFloat(ValueEdit.Text));
    WriteLn('Offset ' + AxisBox.Items[AxisBox.ItemIndex] + ' by ' + ValueEdit.Text);
  end
  else
    WriteLn('Nothing changed');
end.
