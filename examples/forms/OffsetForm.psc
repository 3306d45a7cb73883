// OffsetForm: the dialog that asks for the axis and the offset.

procedure OffsetDialogShow(Sender: TObject);
begin
  ValueEdit.SetFocus;
  Preview.Cells[0, 0] := 'Line';
  Preview.Cells[1, 0] := 'Text';
  Preview.Cells[0, 1] := '1';
  Preview.Cells[1, 1] := GetLine(1);
end;

procedure ValueEditChange(Sender: TObject);
var v: Double;
begin
  OkButton.Enabled := TryStrToFloat(ValueEdit.Text, v);
  if OkButton.Enabled then
    Hint.Caption := 'Every ' + AxisBox.Items[AxisBox.ItemIndex] + ' value moves by ' + ValueEdit.Text
  else
    Hint.Caption := '''' + ValueEdit.Text + ''' is not a number';
end;
